// The unit that compiles a shared precompiled header; the headers are all it holds.
