# What `cmake --install` puts under the prefix: the two libraries, the headers, a CMake package
# (find_package(vecmath 1.0 CONFIG) gives vecmath::vecmath and vecmath::vecmath_static), a
# pkg-config file, and the licence and documents. Every file is found relative to where it was
# installed, so the prefix may be chosen at install time (cmake --install build --prefix P).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VECMATH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vecmath)

install(TARGETS vecmath vecmath_static EXPORT vecmathTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/vecmath.h include/vecmath_records.h include/vecmath.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vecmathTargets NAMESPACE vecmath:: DESTINATION ${VECMATH_CMAKE_DIR})

configure_package_config_file(cmake/vecmathConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vecmathConfig.cmake INSTALL_DESTINATION ${VECMATH_CMAKE_DIR})
# A program written for 1.x runs with any later 1.y.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vecmathConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vecmathConfig.cmake ${PROJECT_BINARY_DIR}/vecmathConfigVersion.cmake
        DESTINATION ${VECMATH_CMAKE_DIR})

# pkg-config finds the prefix from the place of the .pc file itself.
file(RELATIVE_PATH VECMATH_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" VECMATH_PC_TO_PREFIX "${VECMATH_PC_TO_PREFIX}")
configure_file(cmake/vecmath.pc.in ${PROJECT_BINARY_DIR}/vecmath.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vecmath.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES LICENSE README.md CHANGELOG.md docs/usage.md docs/functions.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
