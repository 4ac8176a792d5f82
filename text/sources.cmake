# The sources of the text library, listed once for the build and the fuzz
# targets.
set(TEXT_SOURCES
    answers.cc
    clock_text.cc
    command_words.cc
    option_reader.cc
    console.cc
    csv_field.cc
    drives.cc
    error_stream.cc
    exact_decimal.cc
    field_text.cc
    file_table.cc
    number_text.cc
    posix_platform.cc
    program_body.cc
    progress.cc
    run_time_error.cc
    signal_guard.cc
    staging_dir.cc
    text_file.cc
    text_ops.cc
    text_writer.cc
    utf8.cc
)
list(TRANSFORM TEXT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
