vrk_fuzz(packet_decoder packet_decoder.cpp DEPS link)
