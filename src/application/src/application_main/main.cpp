// Entry of the program. It grows into the full start-up as the application shell is built.

int main(int /*argc*/, char** /*argv*/)
{
    return 0;
}
