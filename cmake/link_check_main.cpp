// The entry point of the layers' link checks (cmake/LayerCheck.cmake); never run.
int main() {
    return 0;
}
