# cmake -DSOURCE=page.1 -DOUTPUT=page.1.gz -DVERSION=x.y.z -DGZIP=gzip -P ManPage.cmake
# Writes the page with "Kolvista VERSION" as the source field of its .TH line
# (the footer) and compresses it with gzip -9n.
file(READ ${SOURCE} text)
string(REGEX REPLACE "(\n?\\.TH [^\n]*)\"Kolvista\"" "\\1\"Kolvista ${VERSION}\"" text "${text}")
if(NOT text MATCHES "\"Kolvista ${VERSION}\"")
  message(FATAL_ERROR "${SOURCE}: no \"Kolvista\" source field on the .TH line")
endif()
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${text}")
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${plain} failed")
endif()
