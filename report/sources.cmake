# The sources of the report library (everything of merovant-report but
# main.cc), listed once for the build and the fuzz targets.
set(REPORT_SOURCES
    codebook.cc
    csv_table.cc
    input_file.cc
    options.cc
    output_stage.cc
    output_writers.cc
    pairs_table.cc
    report_run.cc
    results_reader.cc
    variable_names.cc
)
list(TRANSFORM REPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
