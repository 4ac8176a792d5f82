# The sources of the labels library (everything of quillon but main.cc),
# listed once for the build and the fuzz targets.
set(LABELS_SOURCES
    command_line.cc
    label_converter.cc
)
list(TRANSFORM LABELS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
