# cmake -DINPUT=file -DOUTPUT=file.cpp [-DSYMBOL=NAME] -P embed.cmake
# Defines NAME[] and NAME_SIZE (CONTENT_BLOB without SYMBOL), declared in
# assets/content_blob.h.
if(NOT SYMBOL)
    set(SYMBOL CONTENT_BLOB)
endif()
file(READ ${INPUT} hex HEX)
file(SIZE ${INPUT} size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT} at build time.\n#include \"assets/content_blob.h\"\n\nconst uint8_t ${SYMBOL}[] = {\n${bytes}0};\nconst uint32_t ${SYMBOL}_SIZE = ${size};\n")
