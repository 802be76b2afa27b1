#include "members/MembersModule.h"

void RegisterMembers()
{
}
