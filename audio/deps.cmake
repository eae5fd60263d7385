# FFTW serves only as a reference for our own FFT: the tests and the benchmark
# link it, the audio library never does (see the top CMakeLists.txt).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 IMPORTED_TARGET GLOBAL fftw3f fftw3)
