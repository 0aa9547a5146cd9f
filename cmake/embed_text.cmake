# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P embed_text.cmake
# Writes a header holding the file's text as an inline constexpr std::string_view.
file(READ ${INPUT} text)
set(delimiter "KAVRO_EMBEDDED")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#pragma once\n#include <string_view>\n\n"
  "namespace kavro::embedded {\ninline constexpr std::string_view ${NAME} = R\"${delimiter}(${text})${delimiter}\";\n}\n")
