#!/usr/bin/env bash
# The installed tree and the Debian package, as integrators and users get them:
#  1. `cmake --install` into a temporary prefix: the public headers only, versioned libraries;
#  2. the example host built against that prefix with find_package and with pkg-config, and run;
#  3. the package built, its dependencies checked, unpacked into a temporary root and smoke-tested:
#     register, info, and an upload from ddsim over HART-IP.
# The package is unpacked (dpkg-deb -x) rather than installed with dpkg -i: the CI machine is
# shared, and an install would change /usr and the dpkg database for every later build there.
# Its declared dependencies are checked against the packages this machine has instead.
#   scripts/package-check.sh [BUILD_DIR]   (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(realpath "${1:-build}")
scratch=$(mktemp -d)
sim=""
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$scratch"' EXIT

fail() {
    echo "package-check: $*" >&2
    exit 1
}

version=$(sed -n 's/^project([A-Za-z0-9_]* VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no VERSION in project() of CMakeLists.txt"
echo "== version $version"

echo "== cmake --install into a temporary prefix"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
headers=$(cd "$prefix/include/qbx" && find . -type f | sort | tr '\n' ' ')
expected_headers="./hostlib/ItemExport.h ./hostlib/Json.h ./hostlib/MemoryHost.h ./hostlib/MemoryObjects.h \
./hostlib/QBXHartComps.h ./platform/ClassTable.h ./platform/EntryPoints.h ./platform/Guid.h ./platform/HResult.h ./platform/HartDevices.h ./platform/HostBool.h \
./platform/Object.h ./platform/Picture.h ./platform/Registry.h ./platform/Variant.h "
[ "$headers" = "$expected_headers" ] || fail "installed headers: $headers"
for library in libqbxplatform libQBXHartComps; do
    soname=$(readelf -d "$prefix/lib/$library.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = "$library.so.${version%%.*}" ] || fail "$library: SONAME '$soname'"
done
for program in ddhost ddsim; do
    [ "$("$prefix/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
done

export QBX_REGISTRY=$scratch/registry.txt
"$prefix/bin/ddhost" register "$prefix/lib/qbx/components/QBXORV_Z110a0201.so"

# run_example PROGRAM: the example's menu with one value set, compared with what is expected.
run_example() {
    "$1" CALIBRATION level_damping=2.5 >"$scratch/menu.txt"
    sed -n 1p "$scratch/menu.txt" | grep -qx 'CALIBRATION \[CALIBRATION\]' || fail "$1: $(head -n 3 "$scratch/menu.txt")"
    grep -qx '  OUTPUT DAMPING \[level_damping\] = 2.5' "$scratch/menu.txt" || fail "$1: level_damping not shown as set"
    grep -qx '  EMPTY CALIBRATION \[empty_value\] = (no value)' "$scratch/menu.txt" || fail "$1: empty_value"
}

echo "== examples/minimal-host with find_package(QBXHartComps CONFIG)"
cmake -S examples/minimal-host -B "$scratch/example-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$scratch/example-cmake" >/dev/null
run_example "$scratch/example-cmake/minimal-host"
cp "$scratch/menu.txt" "$scratch/menu-cmake.txt"

echo "== examples/minimal-host with pkg-config"
cp -r examples/minimal-host "$scratch/example-pkg-config"
[ "$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --modversion QBXHartComps)" = "$version" ] ||
    fail "pkg-config --modversion QBXHartComps"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$scratch/example-pkg-config" CXXFLAGS="-O2 -Wall -Wextra -Werror"
run_example "$scratch/example-pkg-config/minimal-host"
cmp -s "$scratch/menu.txt" "$scratch/menu-cmake.txt" || fail "the two builds of the example print different menus"

echo "== the Debian package"
rm -f "$build"/*.deb
cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/*.deb)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libstdc++6 libcpp-httplib; do
    grep -q "\b$needed" <<<"$depends" || fail "$needed missing from Depends"
done
# Every dependency (the first of alternatives) names a package this machine has installed.
for dependency in $(tr ',' '\n' <<<"$depends" | sed 's/|.*//; s/(.*//'); do
    dpkg -s "$dependency" >/dev/null 2>&1 || fail "Depends names $dependency, which is not installed here"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/ddhost usr/bin/ddsim usr/lib/qbx/components/QBXORV_Z110a0201.so \
    usr/lib/cmake/QBXHartComps/QBXHartCompsConfig.cmake usr/lib/pkgconfig/QBXHartComps.pc \
    usr/share/doc/qbx/examples/minimal-host/main.cpp; do
    [ -e "$root/$file" ] || fail "$file missing from the package"
done
for program in ddhost ddsim; do
    page=$root/usr/share/man/man1/$program.1.gz
    [ -e "$page" ] || fail "the manual page of $program is missing from the package"
    # The page is made from --help: every option the usage text names is in it.
    zcat "$page" | sed 's/\\-/-/g' >"$scratch/page.txt"
    for option in $("$root/usr/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -q -- "$option" "$scratch/page.txt" || fail "the manual page of $program lacks $option"
    done
done

echo "== smoke test of the unpacked package"
export QBX_REGISTRY=$scratch/package-registry.txt
ddhost=$root/usr/bin/ddhost
"$ddhost" register "$root/usr/lib/qbx/components/QBXORV_Z110a0201.so"
"$ddhost" info >"$scratch/info.txt"
grep -qF "DDDataModel: {" "$scratch/info.txt" && grep -qF "in $root/usr/lib/qbx/components/QBXORV_Z110a0201.so" "$scratch/info.txt" &&
    grep -qF 'DeviceName: "' "$scratch/info.txt" || fail "ddhost info: $(head -n 8 "$scratch/info.txt")"
"$root/usr/bin/ddsim" --port 0 >"$scratch/ddsim.log" &
sim=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n '1s/^ddsim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$scratch/ddsim.log")
    [ -n "$port" ] && break
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.1
done
[ -n "$port" ] || fail "ddsim did not start: $(head -n 3 "$scratch/ddsim.log")"
"$ddhost" --device "hart-ip://127.0.0.1:$port" upload --json >"$scratch/upload.json"
grep -q '"z_distance"' "$scratch/upload.json" || fail "the upload has no z_distance: $(head -c 300 "$scratch/upload.json")"
echo "package-check: $deb passed"
