vrk_fuzz(text_file text_file.cpp DEPS filemgr_core)
