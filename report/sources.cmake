# The sources of the report library (everything of merovant-report but
# main.cc), listed once for the build and the fuzz targets.
set(REPORT_SOURCES
    results/codebook.cc
    tables/csv_table.cc
    scaled/data_values.cc
    html/html_escape.cc
    html/html_findings.cc
    html/html_glossary.cc
    html/html_page_assets.cc
    html/html_pair_section.cc
    html/html_report.cc
    html/html_report_parts.cc
    html/html_stability.cc
    html/html_syntax.cc
    results/input_file.cc
    results/json_record.cc
    html/markup.cc
    options.cc
    output_stage.cc
    output_stream.cc
    output_writers.cc
    html/pair_map.cc
    tables/pairs_table.cc
    html/palette.cc
    html/pictures.cc
    report_run.cc
    scaled/scaled_data.cc
    scaled/scaled_writer_csv.cc
    scaled/scaled_writer_readstat.cc
    results/results_model.cc
    results/results_reader.cc
    scales.cc
    tables/scales_table.cc
    results/stability_file.cc
    html/svg.cc
    syntax/syntax_plan.cc
    syntax/syntax_r.cc
    syntax/syntax_spss.cc
    syntax/syntax_stata.cc
    variable_names.cc
)
# The strict reader of report.html, for the tests and the fuzz target only.
set(REPORT_HTML_CHECK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/html/html_check.cc)
list(TRANSFORM REPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
