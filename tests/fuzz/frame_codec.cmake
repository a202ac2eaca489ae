vrk_fuzz(frame_codec frame_codec.cpp DEPS link)
