# cmake -DINPUT=file -DOUTPUT=source.cpp -DSYMBOL=name -P EmbedText.cmake
# Writes a C++ source defining `std::string_view SYMBOL()` over the bytes of INPUT, so a
# resource the program needs is part of its binary.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
    "// Generated from ${INPUT}; do not edit.\n"
    "#include <string_view>\n"
    "namespace { constexpr char kBytes[] = {${bytes} 0}; }\n"
    "std::string_view ${SYMBOL}() { return {kBytes, sizeof kBytes - 1}; }\n")
