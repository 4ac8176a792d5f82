# The sources of the workbench library (everything of merovant but main.cc),
# listed once for the build and the fuzz targets.
set(WORKBENCH_SOURCES
    carried_state.cc
    case_file.cc
    case_pairs.cc
    category_combination.cc
    category_ordering.cc
    combination_rules.cc
    command_interpreter.cc
    command_line.cc
    correlation_check.cc
    cross_tabulation.cc
    dialogue.cc
    draws.cc
    list_mix.cc
    pair_analysis.cc
    pair_jobs.cc
    pair_output.cc
    pair_progress.cc
    pass_record.cc
    pass_result.cc
    questions.cc
    recode_generator.cc
    results_writer.cc
    run_account.cc
    run_driver.cc
    run_guards.cc
    scale_report.cc
    summary_collation.cc
    summary_line.cc
    table_preparation.cc
    variable_list.cc
)
list(TRANSFORM WORKBENCH_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
