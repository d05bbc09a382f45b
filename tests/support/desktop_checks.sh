# Sourced by shell tests that still name this file: the helpers live in scripts/lib.sh now.
# shellcheck source=../../scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
