# The sources of the report library (everything of merovant-report but
# main.cc), listed once for the build and the fuzz targets.
set(REPORT_SOURCES
    codebook.cc
    csv_table.cc
    data_values.cc
    input_file.cc
    options.cc
    output_stage.cc
    output_writers.cc
    pairs_table.cc
    report_run.cc
    results_reader.cc
    scales.cc
    scales_table.cc
    syntax_plan.cc
    syntax_r.cc
    syntax_spss.cc
    syntax_stata.cc
    variable_names.cc
)
list(TRANSFORM REPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
