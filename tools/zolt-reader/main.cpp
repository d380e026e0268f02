// zolt-reader MODEL: the model reader the viewer and its tools start for every model that is
// not a GEO or GEM file (see src/import/reader_main.h). It is not meant to be run by hand.

#include "import/reader_main.h"

int main(int argc, char** argv) {
  return reader_main(argc, argv);
}
