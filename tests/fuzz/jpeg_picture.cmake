# The decoder is built in here from its source, without the rest of controls/ (which is Qt).
find_package(JPEG REQUIRED)
vrk_fuzz(jpeg_picture jpeg_picture.cpp DEPS JPEG::JPEG)
target_sources(fuzz_jpeg_picture PRIVATE ${PROJECT_SOURCE_DIR}/controls/jpeg_decode.cpp)
