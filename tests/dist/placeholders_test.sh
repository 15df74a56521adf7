#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Nothing a build ships carries a placeholder address: the files in dist/ and
# the package's generated metadata. Without a contact address the package is
# maintained by "Koravel developers", with none made up.
#   placeholders_test.sh DIST_DIR CPACK_CONFIG CONTACT_EMAIL
set -eu
dist=$1
cpack=$2
contact=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The domains set aside for examples (RFC 2606).
placeholder='@[A-Za-z0-9.-]*example\.\(com\|net\|org\)\|@example\b\|\.invalid\b'
for file in "$dist"/* "$cpack"; do
  if grep -n "$placeholder" "$file"; then fail "a placeholder address in $file"; fi
done

maintainer=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")$/\1/p' "$cpack")
if [ -z "$contact" ]; then
  [ "$maintainer" = "Koravel developers" ] || fail "Maintainer '$maintainer' without a contact address"
else
  [ "$maintainer" = "Koravel developers <$contact>" ] || fail "Maintainer '$maintainer', contact '$contact'"
fi
echo "no placeholders"
