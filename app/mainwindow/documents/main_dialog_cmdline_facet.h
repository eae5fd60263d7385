// MainDialog: command-line, open-request and drop state.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Command line, open requests, drops and recent files: state ---------------
    // What the command line's "-batch" hands the batch converter.
    struct BatchState
    {
        std::vector<std::string> files;
        std::string script;
        std::string inputFolder, outputFolder, outputFormat;
        bool run = false, quit = false, filesGiven = false;
    };
    BatchState batchState;
    std::deque<std::unique_ptr<SingleInstanceMessage>> laterCommandLines;
    uint32_t laterCommandLinesTimer = 0;
