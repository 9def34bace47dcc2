# Writes INPUT's bytes into OUTPUT as the body of FUNCTION (in namespace vantrel::server), which
# returns them as a std::string_view; HEADER is the header that declares it.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new
  "// Made by embed_text.cmake from ${INPUT}.\n#include \"${HEADER}\"\n\n"
  "namespace vantrel::server {\nnamespace {\nconstexpr unsigned char kBytes[] = {\n${bytes}0};\n}\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes - 1};\n}\n\n"
  "} // namespace vantrel::server\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
