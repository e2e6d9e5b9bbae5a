/*
 * Runs openssl through the shell, draining the pipe before pclose collects the exit status; -1
 * means popen failed or the command ended abnormally.
 */
#include "tests/security/pki/openssl_cli.h"

#include <cstdio>
#include <sys/wait.h>

int RunOpenssl(const std::string& args, std::string* output)
{
	std::string command = "openssl " + args + " 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	if(!pipe)
		return -1;
	std::string text;
	char buffer[4096];
	std::size_t n;
	while((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
		text.append(buffer, n);
	int status = pclose(pipe);
	if(output)
		*output = text;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
