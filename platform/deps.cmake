pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
target_link_libraries(platform PRIVATE PkgConfig::XKBCOMMON)
