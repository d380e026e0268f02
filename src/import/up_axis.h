#pragma once
// Which axis of a model points up. The viewer's up is +Y; a model file may say that its own up
// is another axis (Blender's and many CAD formats' is +Z), and the user may say so for a file
// that states nothing or states it wrongly. The numbers are those of the mesh stream's `up`.

enum ImportUp : unsigned {
  IMPORT_UP_NONE = 0,  // none stated (as an option: as the file says)
  IMPORT_UP_POS_X = 1,
  IMPORT_UP_NEG_X = 2,
  IMPORT_UP_POS_Y = 3,
  IMPORT_UP_NEG_Y = 4,
  IMPORT_UP_POS_Z = 5,
  IMPORT_UP_NEG_Z = 6,
};

// The axis named "+X", "-X", "+Y", "-Y", "+Z" or "-Z" (the letter in either case); false for
// any other text.
bool import_up_parse(const char* text, ImportUp* up);
// What import_up_parse takes, for messages.
constexpr const char* IMPORT_UP_EXPECTED = "+X, -X, +Y, -Y, +Z or -Z";
// Whether import_up_parse takes the text.
bool import_up_valid(const char* text);
// The name of an axis as import_up_parse reads it; "" for IMPORT_UP_NONE.
const char* import_up_name(ImportUp up);
