// Nothing of its own: the target it belongs to compiles the headers the test programs share.
