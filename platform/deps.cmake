# TLS for platform/net.
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
target_link_libraries(platform PUBLIC PkgConfig::OPENSSL)
# Keyboard layouts for platform/ui.
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
target_link_libraries(platform PRIVATE PkgConfig::XKBCOMMON)
