// stb_image with its PNG and JPEG readers, which the import leaves to libpng and libjpeg: built
// here only to time them against those.

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
