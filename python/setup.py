"""Builds the extension module with the project's own CMake build (python/CMakeLists.txt, through
the option VECMATH_PYTHON), which also builds the library, and puts the module and a copy of the
library into the package. pip install --no-build-isolation ./python runs it (see README.md)."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

PROJECT = pathlib.Path(__file__).resolve().parent.parent


def library_version():
    """The version written once, in the public header: the package carries the library's."""
    header = (PROJECT / "include" / "vecmath.h").read_text()
    return ".".join(re.search(rf"^#define VECMATH_VERSION_{part} +(\d+)$", header, re.M).group(1)
                    for part in ("MAJOR", "MINOR", "PATCH"))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (PROJECT / "CMakeLists.txt").exists():
            sys.exit(f"vecmath: the package builds from the project's source tree; {PROJECT} is not it")
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(PROJECT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DVECMATH_PYTHON=ON", "-DVECMATH_TESTS=OFF", "-DVECMATH_TOOLS=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "vecmath_python",
                        "-j", str(os.cpu_count() or 2)], check=True)
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        package.mkdir(parents=True, exist_ok=True)
        for built in (build / "python" / "vecmath").glob("*.so*"):
            shutil.copy2(built, package)


setup(version=library_version(), ext_modules=[Extension("vecmath._vecmath", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
