// Only the owner of the precompiled headers the GoogleTest programs share.
