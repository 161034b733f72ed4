// The third-party libraries as each configuration links them (Debian's on the host, the mingw
// builds of scripts/build-thirdparty.sh on Windows): a JPEG round trip in memory and a TinyXML
// parse. No engine code.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tinyxml.h>

#include <gtest/gtest.h>

namespace
{

// libjpeg reports errors through error_exit, which must not return: jump back to the caller.
struct JpegError
{
    // Must stay the first member: libjpeg keeps a pointer to it, and JpegErrorExit casts that
    // pointer back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // The size that format_message expects of its buffer.
    char message[JMSG_LENGTH_MAX];
};

// Formats the text before jumping, while the library's error state is still at hand. The function
// that called setjmp must still be running when this is reached.
void JpegErrorExit(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings such as "Premature end of JPEG file" are not printed.
void JpegQuiet(j_common_ptr) {}

const int kWidth = 16;
const int kHeight = 8;

// Red and blue are flat and green climbs by 4 a row, from 100 to 128. Such a smooth picture loses
// little in JPEG, so the round trip can use a tight tolerance.
std::vector<unsigned char> MakeImage()
{
    std::vector<unsigned char> pixels(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            unsigned char* p = &pixels[(y * kWidth + x) * 3];
            p[0] = 200;
            p[1] = static_cast<unsigned char>(100 + y * 4);
            p[2] = 40;
        }
    }
    return pixels;
}

// Compresses to a malloc'd buffer that the caller frees; false on a libjpeg error.
bool Compress(const std::vector<unsigned char>& pixels, unsigned char** data, unsigned long* size, std::string* message)
{
    jpeg_compress_struct info;
    JpegError error;
    // The error manager has to be in place before jpeg_create_compress, which can itself report an
    // error.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegQuiet;
    // Returns 0 on the way in and 1 after JpegErrorExit jumps back, so this one block handles an
    // error from the calls below. A jump runs no destructors: keep local objects that need one out
    // of this function.
    if (setjmp(error.jump))
    {
        *message = error.message;
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // With a null pointer and zero size coming in, the library allocates the buffer itself. The
    // caller's pointer and size are final once jpeg_finish_compress has run.
    jpeg_mem_dest(&info, data, size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also reset the quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[info.next_scanline * kWidth * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Fills the outputs from a JPEG in memory. On failure it returns false with the message set, and
// the other outputs may be untouched or partly filled.
bool Decompress(const unsigned char* data, unsigned long size, std::vector<unsigned char>* pixels, int* width,
                int* height, int* components, std::string* message)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegQuiet;
    // The pixel vector belongs to the caller, so its memory survives a jump from the middle of
    // decoding.
    if (setjmp(error.jump))
    {
        *message = error.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), size);
    // TRUE makes a stream that holds tables but no image an error.
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    *components = info.output_components;
    // The output size is known after jpeg_start_decompress. The first factor is widened so that
    // the product is computed as size_t.
    pixels->resize(static_cast<size_t>(*width) * *height * *components);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &(*pixels)[static_cast<size_t>(info.output_scanline) * *width * *components];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

TEST(ThirdPartyJpeg, RoundTripInMemory)
{
    const std::vector<unsigned char> original = MakeImage();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    std::string message;
    ASSERT_TRUE(Compress(original, &data, &size, &message)) << message;
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 4u);
    // A complete stream opens with the start-of-image marker FF D8 and closes with the
    // end-of-image marker FF D9. The last two bytes also show that the size was updated when
    // compression finished.
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);
    EXPECT_EQ(data[size - 2], 0xFF);
    EXPECT_EQ(data[size - 1], 0xD9);

    std::vector<unsigned char> decoded;
    int width = 0, height = 0, components = 0;
    const bool decodedOk = Decompress(data, size, &decoded, &width, &height, &components, &message);
    // Freed before the assertion, since a failed ASSERT leaves the test at once and would leak the
    // buffer.
    std::free(data);
    ASSERT_TRUE(decodedOk) << message;
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    ASSERT_EQ(components, 3);
    // JPEG is lossy even at quality 95, so each byte may differ by up to 6.
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_NEAR(decoded[i], original[i], 6) << "byte " << i;
}

TEST(ThirdPartyJpeg, CorruptDataIsAnErrorNotAnExit)
{
    // Begins with the JPEG start marker but holds no image. libjpeg's default error_exit ends the
    // process, so reaching the checks below shows that the jump works.
    const unsigned char garbage[] = {0xFF, 0xD8, 0x00, 0x01, 0x02, 0x03};
    std::vector<unsigned char> decoded;
    int width = 0, height = 0, components = 0;
    std::string message;
    EXPECT_FALSE(Decompress(garbage, sizeof(garbage), &decoded, &width, &height, &components, &message));
    EXPECT_FALSE(message.empty());
}

TEST(ThirdPartyTinyXml, ParsesAString)
{
    const char text[] = "<scene name=\"Main\" version=\"3\"><node id=\"1\"/><node id=\"2\">leaf</node></scene>";
    TiXmlDocument document;
    document.Parse(text);
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    TiXmlElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "scene");
    EXPECT_STREQ(root->Attribute("name"), "Main");
    // Starts at a value the document does not hold, so an attribute that is not read fails the
    // check.
    int version = 0;
    EXPECT_EQ(root->QueryIntAttribute("version", &version), TIXML_SUCCESS);
    EXPECT_EQ(version, 3);

    int count = 0;
    for (TiXmlElement* node = root->FirstChildElement("node"); node; node = node->NextSiblingElement("node"))
        ++count;
    EXPECT_EQ(count, 2);
    TiXmlElement* second = root->FirstChildElement("node")->NextSiblingElement("node");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetText(), "leaf");
}

// Both platforms' tinyxml.h define TIXML_USE_STL; the library must have been built with it.
TEST(ThirdPartyTinyXml, StlInterface)
{
#ifndef TIXML_USE_STL
    FAIL() << "tinyxml.h does not define TIXML_USE_STL";
#else
    TiXmlDocument document;
    std::istringstream text("<a b=\"c\"/>");
    // Reads the document through the stream operator, which exists in the STL build of the library
    // alone.
    text >> document;
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    std::string value;
    EXPECT_EQ(document.RootElement()->QueryStringAttribute("b", &value), TIXML_SUCCESS);
    EXPECT_EQ(value, "c");
    std::string printed;
    printed << document;
    // Looks for the attribute alone, so the printer's spacing and line breaks do not matter.
    EXPECT_NE(printed.find("b=\"c\""), std::string::npos);
#endif
}

TEST(ThirdPartyTinyXml, ReportsAnError)
{
    TiXmlDocument document;
    // The closing tag arrives while the inner element is still open.
    document.Parse("<open><unclosed></open>");
    EXPECT_TRUE(document.Error());
}

}
