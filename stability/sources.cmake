# The sources of the stability library (everything of merovant-stability
# but main.cc), listed once for the build and the fuzz targets.
set(STABILITY_SOURCES
    replicate_plan.cc
    replicate_runner.cc
    stability_options.cc
    stability_table.cc
    study.cc
    study_collect.cc
)
list(TRANSFORM STABILITY_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
