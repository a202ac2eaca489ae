vrk_fuzz(srv_reply srv_reply.cpp DEPS filemgr_core)
