# The sources of the report library (everything of merovant-report but
# main.cc), listed once for the build and the fuzz targets.
set(REPORT_SOURCES
    codebook.cc
    csv_table.cc
    data_values.cc
    html_escape.cc
    html_findings.cc
    html_glossary.cc
    html_page_assets.cc
    html_pair_section.cc
    html_report.cc
    html_report_parts.cc
    html_stability.cc
    html_syntax.cc
    input_file.cc
    json_record.cc
    markup.cc
    options.cc
    output_stage.cc
    output_stream.cc
    output_writers.cc
    pair_map.cc
    pairs_table.cc
    palette.cc
    pictures.cc
    report_run.cc
    scaled_data.cc
    scaled_writer_csv.cc
    scaled_writer_readstat.cc
    results_model.cc
    results_reader.cc
    scales.cc
    scales_table.cc
    stability_file.cc
    svg.cc
    syntax_plan.cc
    syntax_r.cc
    syntax_spss.cc
    syntax_stata.cc
    variable_names.cc
)
# The strict reader of report.html, for the tests and the fuzz target only.
set(REPORT_HTML_CHECK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_check.cc)
list(TRANSFORM REPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
