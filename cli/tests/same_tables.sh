#!/usr/bin/env bash
# same_tables.sh NATIVE_ZV3 WINE_STATE WIN32_ZV3 FOLDER
# A matched sensor's table is made in floating point; the same certificate
# must give the same registers, bit for bit, from zv3 on Linux and from
# zv3.exe on Windows, which run on different C libraries. Compares their dry
# runs over curves and ranges of every kind, and a fit of calibration points.
set -u
native=$1
state=$2
exe=$3
folder=$4
mkdir -p "$folder"
points="$folder/points.csv"
printf 'temperature_c,resistance_ohm\n-100,60.238\n-40,84.289\n0,100.021\n100,138.532\n200,175.887\n420,254.08\n' >"$points"

curves=(
  "--r0 100 --cvd-a 3.9083e-3 --cvd-b -5.775e-7 --cvd-c -4.183e-12"
  "--r0 100.05 --cvd-a 3.91e-3 --cvd-b -5.8e-7 --cvd-c -4.2e-12"
  "--r0 1000.3 --cvd-a 3.9071e-3 --cvd-b -5.781e-7 --cvd-c -4.2e-12"
  "--r0 99.98 --alpha 0.00385055 --delta 1.4998 --beta 0.10863"
  "--sensor-points $points"
)
ranges=(-200..850 -50..150 0..100 -200..0 20..30 100..101 400..850)

failed=0
for curve in "${curves[@]}"; do
  for range in "${ranges[@]}"; do
    args="set --port COM9 --dry-run --sensor cvd $curve --range $range"
    # shellcheck disable=SC2086
    linux=$("$native" $args 2>&1)
    # Windows-1250 with CR LF, as zv3.exe writes to a file; the points
    # file by its Windows name.
    # shellcheck disable=SC2086
    windows=$("$(dirname "$0")/../../cmake/wine-run.sh" "$state" "$exe" ${args//$points/Z:$points} 2>&1 |
      tr -d '\r' | iconv -f cp1250 -t utf-8)
    windows=${windows//Z:$points/$points}
    if [ "$linux" != "$windows" ]; then
      echo "differ: zv3 $args"
      diff <(echo "$linux") <(echo "$windows") | head -20
      failed=1
    fi
    case $linux in
      *"write registers 784-803"*) ;;
      *) echo "no table written: zv3 $args"; echo "$linux" | head -5; failed=1 ;;
    esac
  done
done
[ $failed = 0 ] && echo "the same tables from both builds"
exit $failed
