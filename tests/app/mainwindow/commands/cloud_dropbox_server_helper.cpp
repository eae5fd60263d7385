// The Dropbox stand-in, built into this binary so the cloud commands run the
// real client against a peer on 127.0.0.1.
#include "net/cloud/dropbox_server_helper.cpp"
