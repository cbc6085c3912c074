// Anchor for the precompiled header the test binaries share.
