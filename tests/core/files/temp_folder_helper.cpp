/*
 * Gives a test its own folder under /tmp, with whole files written and read back as raw bytes.
 */
#include "core/files/temp_folder_helper.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

TempFolder::TempFolder()
{
    char tmpl[] = "/tmp/klangor_test_XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array. If it fails, path_ stays empty
    // and the destructor removes nothing.
    if (mkdtemp(tmpl))
        path_ = tmpl;
}

TempFolder::~TempFolder()
{
    if (!path_.empty())
        (void)system(("rm -rf '" + path_ + "'").c_str());
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::ofstream(File(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::string TempFolder::Read(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
