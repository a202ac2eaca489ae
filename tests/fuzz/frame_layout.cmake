vrk_fuzz(frame_layout frame_layout.cpp DEPS mainwin_core)
