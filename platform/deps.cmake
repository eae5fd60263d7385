# TLS for platform/net.
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
target_link_libraries(platform PUBLIC PkgConfig::OPENSSL)
