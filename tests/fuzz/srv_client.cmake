vrk_fuzz(srv_client srv_client.cpp DEPS filemgr_core)
