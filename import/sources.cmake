# The sources of the import library, listed once for the build and the fuzz
# target.
set(IMPORT_SOURCES
    code_mapping.cc
    csv_reader.cc
    dataset.cc
    importer.cc
    input_format.cc
    option_checks.cc
    options.cc
    output_files.cc
    readstat_io.cc
    readstat_reader.cc
    readstat_text.cc
    short_names.cc
    text_encoding.cc
)
list(TRANSFORM IMPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
