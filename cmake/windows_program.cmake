# A Windows program's manifest and version resource, with the figures of the
# project's version (those that --version prints):
#
#   qv_windows_program_resources(<target> "<description>")
function(qv_windows_program_resources target description)
  set(QV_PROGRAM ${target})
  set(QV_DESCRIPTION "${description}")
  set(QV_PRODUCT "Quorvane Tool")
  # As the package's copyright file has them.
  set(QV_COMPANY "The Quorvane Tool developers")
  set(QV_COPYRIGHT "Copyright 2026 The Quorvane Tool developers.")
  # 3.08 is 3,8,0,0 in a version resource's figures.
  math(EXPR minor "${PROJECT_VERSION_MINOR}")
  set(QV_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${minor},0,0")
  set(QV_VERSION_FOUR "${PROJECT_VERSION_MAJOR}.${minor}.0.0")
  set(out ${CMAKE_BINARY_DIR}/generated/${target})
  set(QV_MANIFEST_FILE ${out}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
                 ${QV_MANIFEST_FILE} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in
                 ${out}/${target}_program.rc @ONLY)
  target_sources(${target} PRIVATE ${out}/${target}_program.rc)
  set_source_files_properties(${out}/${target}_program.rc PROPERTIES
    OBJECT_DEPENDS ${QV_MANIFEST_FILE})
endfunction()
