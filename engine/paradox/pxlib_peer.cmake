# The pxlib test peer (tools/pxlib_peer.c): a small program linked with
# pxlib that the Paradox driver's tests run in another process, to read the
# tables we write and to write tables for us to read. pxlib is linked into
# nothing else.
#
#   lhp_paradox_peer(<test program target>)
# builds the peer and tells the test program where it is (LHP_PXLIB_PEER);
# without pxlib the peer tests skip themselves.
function(lhp_paradox_peer tests)
  if(NOT TARGET ${tests})
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(PXLIB QUIET IMPORTED_TARGET pxlib)
  endif()
  if(NOT PXLIB_FOUND)
    return()
  endif()
  if(NOT TARGET lhp_pxlib_peer)
    add_executable(lhp_pxlib_peer ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools/pxlib_peer.c)
    target_link_libraries(lhp_pxlib_peer PRIVATE PkgConfig::PXLIB)
    # pxlib's own leaks and faults are not ours to report.
    target_compile_options(lhp_pxlib_peer PRIVATE -fno-sanitize=all)
    target_link_options(lhp_pxlib_peer PRIVATE -fno-sanitize=all)
  endif()
  add_dependencies(${tests} lhp_pxlib_peer)
  target_compile_definitions(${tests} PRIVATE LHP_PXLIB_PEER="$<TARGET_FILE:lhp_pxlib_peer>")
endfunction()
