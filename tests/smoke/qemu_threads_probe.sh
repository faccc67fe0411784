#!/usr/bin/env bash
# Succeeds when qemu-aarch64 runs a program of the aarch64 build that starts
# helper threads (a BSP test that builds with two threads); fails or hangs
# (the caller bounds it) where qemu-user cannot run threads.
# Usage: qemu_threads_probe.sh AARCH64_BUILD_DIR
set -euo pipefail
qemu-aarch64 -L /usr/aarch64-linux-gnu "$1/tests/test_bsp" \
    --gtest_filter=FastSearch.EqualCostsGoToTheEarliestCandidateWhateverTheThreads > /dev/null
