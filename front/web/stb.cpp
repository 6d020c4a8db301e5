// The code of the stb headers the game uses, for the web build: Debian ships it compiled for the
// desktop only.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>
