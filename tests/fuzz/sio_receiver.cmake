vrk_fuzz(sio_receiver sio_receiver.cpp DEPS filemgr_core)
