# cmake -DINPUT=file -DOUTPUT=file.cpp -P embed.cmake
file(READ ${INPUT} hex HEX)
file(SIZE ${INPUT} size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT} at build time.\n#include \"assets/content_blob.h\"\n\nconst uint8_t CONTENT_BLOB[] = {\n${bytes}0};\nconst uint32_t CONTENT_BLOB_SIZE = ${size};\n")
