// The host's settings and the signed-in user, read from the database the
// host runs on: what a fresh host process does before it loads a module.
#pragma once

namespace cv::host {

class HostDatabase;
struct HostConfig;

// The settings table of the host, when the database has one.
void loadHostSettings(HostConfig& config, HostDatabase& database);

// The user's name, department and user values from the staff table, and the
// database's login (the connection string the module gets) set to the user.
// An unknown id fails with cv::Exception when required, else nobody signs in.
void signInUser(HostConfig& config, HostDatabase& database, int employeeId, bool required);

} // namespace cv::host
